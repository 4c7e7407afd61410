delete from [Orders];
insert into [Orders] ([id],[name],[amount],[created]) 
  values (1,'O''Brien, Pat',1234.5,'15/03/2021') ;
insert into [Orders] ([id],[name],[amount],[created]) 
  values (2,'back\\slash ]] `q`',-7,'01/12/1999') ;
insert into [Orders] ([id],[name],[amount],[created]) 
  values (3,null,null,null) ;
