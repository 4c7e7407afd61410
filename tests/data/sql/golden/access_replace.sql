delete from [Orders];
insert into [Orders] ([id],[name],[amount],[created]) 
  values (1,'O''Brien, Pat',1234.5,#2021-03-15#) ;
insert into [Orders] ([id],[name],[amount],[created]) 
  values (2,'back\\slash ]] `q`',-7,#1999-12-01#) ;
insert into [Orders] ([id],[name],[amount],[created]) 
  values (3,null,null,null) ;
